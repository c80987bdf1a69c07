// The control callbacks that the HTTP routes call. An empty member gives its route's fixed reply.
#pragma once

#include <functional>
#include <string>

namespace vistrel {

struct ServerCallbacks {
  using Query = std::function<std::string()>;
  using Request = std::function<std::string(const std::string& body)>;
  using Sink = std::function<void(const std::string& body)>;

  Query getWindows;
  Request startStream;
  Query stopStream;
  Query getStreamStatus;
  Request handleOffer;
  Request handleAnswer;
  Request addIceCandidate;
  Query getLocalCandidates;
  Sink handleInput;
  Query getEncoderDebug;
  Request setAudio;
  Request setIceServers;
  Query getIceServers;
  Request setCodec;
  Query getCodec;
  Request startOffscreenStream;
  Request startCompositeStream;
  Request updateCompositeStream;
  Request resizeStream;
};

}  // namespace vistrel
