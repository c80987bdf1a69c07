// The three libraries, loaded by their plain names and bound export by export, as the managed side
// binds them: the public C headers give the signatures, nothing else of the libraries is used.
#pragma once

#include "Cordane.h"
#include "Tessock.h"
#include "Vistrel.h"

namespace demo_host {

struct VistrelApi {
  decltype(&VSL_StartServer) startServer;
  decltype(&VSL_StopServer) stopServer;
  decltype(&VSL_SetLogCallback) setLogCallback;
  decltype(&VSL_SetUnityPid) setUnityPid;
  decltype(&VSL_PushFrame) pushFrame;
  decltype(&VSL_CompleteUndock) completeUndock;
  decltype(&VSL_CompleteRedock) completeRedock;
  decltype(&VSL_GetPendingUndockRequest) getPendingUndockRequest;
  decltype(&VSL_GetPendingRedockRequest) getPendingRedockRequest;
  decltype(&VSL_GetPendingOffscreenRequest) getPendingOffscreenRequest;
  decltype(&VSL_GetPendingCompositeRequest) getPendingCompositeRequest;
  decltype(&VSL_GetPendingResize) getPendingResize;
  decltype(&VSL_GetPendingInput) getPendingInput;
  decltype(&VSL_GetStreamStatusJson) getStreamStatusJson;
  decltype(&VSL_UpdateWindowList) updateWindowList;
};

struct CordaneApi {
  decltype(&CDT_StartBridge) startBridge;
  decltype(&CDT_Stop) stop;
  decltype(&Log_SetCallback) setLogCallback;
  decltype(&CDT_TryDequeueCommand) tryDequeueCommand;
  decltype(&CDT_TryBeginCommand) tryBeginCommand;
  decltype(&CDT_EnqueueResponse) enqueueResponse;
};

struct TessockApi {
  decltype(&TSK_StartClient) startClient;
  decltype(&TSK_StopClient) stopClient;
  decltype(&TSK_SendMessage) sendMessage;
  decltype(&TSK_TryDequeueMessage) tryDequeueMessage;
  decltype(&TSK_IsConnected) isConnected;
  decltype(&TSK_SetLogCallback) setLogCallback;
};

struct LibraryExports {
  VistrelApi vistrel;
  CordaneApi cordane;
  TessockApi tessock;
};

// Loads libVistrel.so, libCordane.so and libTessock.so for the life of the process. Throws
// std::runtime_error naming the library or export that is missing.
LibraryExports LoadLibraryExports();

}  // namespace demo_host
