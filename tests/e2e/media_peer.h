// The media half of the browser peer: the send-only tracks an offer carries, and the routes that
// play synthetic media on them.
//
//   "media" in POST /offer       true, or {"video":"h264"|"vp8"}: a send-only video track with that
//   and POST /offered            codec (H.264 by default) and an Opus audio track
//   POST /media/play {"seconds","drop"}  plays 640x480 video at 30 fps and a 440 Hz tone for that
//                                long; the video packets numbered in "drop" (0 is the first sent)
//                                are lost on the way, once
//   GET  /media/status           frames sent, packets dropped, NACKed, PLIs received, playing
#pragma once

#include "rtc/rtc.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

// With the page's offer, the tracks take its sections' mids and payload types.
void AddMediaTracks(rtc::PeerConnection& pc, const nlohmann::json& media,
                    const rtc::Description* offer = nullptr);
void AddMediaRoutes(httplib::Server& server);
