#pragma once

// Everything of the C++ interface in one include.
#include "candidate.hpp"
#include "channel.hpp"
#include "common.hpp"
#include "configuration.hpp"
#include "datachannel.hpp"
#include "description.hpp"
#include "frameinfo.hpp"
#include "global.hpp"
#include "message.hpp"
#include "peerconnection.hpp"
#include "reliability.hpp"
#include "track.hpp"

// Media: handler chain, packetizers, sender reports and retransmissions.
#include "h264rtppacketizer.hpp"
#include "mediahandler.hpp"
#include "nalunit.hpp"
#include "rtcpnackresponder.hpp"
#include "rtcpsrreporter.hpp"
#include "rtp.hpp"
#include "rtppacketizationconfig.hpp"
#include "rtppacketizer.hpp"
