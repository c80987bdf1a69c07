// The C exports. Each reaches the process-wide controller; nothing is built behind them yet.
#include "Vistrel.h"

int32_t VSL_StartServer(int32_t) { return 0; }
void VSL_StopServer(void) {}
bool VSL_IsRunning(void) { return false; }
int32_t VSL_GetBoundPort(void) { return 0; }
void VSL_SetLogCallback(VSL_LogCallback) {}
void VSL_SetUnityPid(int32_t) {}
bool VSL_PushFrame(const uint8_t*, int32_t, int32_t, int32_t) { return false; }
bool VSL_StartCapture(uint32_t, int32_t, int32_t, int32_t) { return false; }
bool VSL_StartOffscreenCapture(int32_t, int32_t, int32_t) { return false; }
void VSL_StopCapture(void) {}
void VSL_CompleteUndock(int32_t, uint32_t) {}
void VSL_CompleteRedock(int32_t) {}
int32_t VSL_GetPendingUndockRequest(void) { return 0; }
int32_t VSL_GetPendingRedockRequest(void) { return 0; }
int32_t VSL_GetPendingOffscreenRequest(char*, int32_t, int32_t*, int32_t*, int32_t*, float*) { return 0; }
int32_t VSL_GetPendingCompositeRequest(char*, int32_t, int32_t*, int32_t*, int32_t*, float*) { return 0; }
int32_t VSL_GetPendingResize(int32_t*, int32_t*, float*) { return 0; }
int32_t VSL_GetActiveOffscreenWindowType(char*, int32_t) { return 0; }
int32_t VSL_GetPendingInput(char*, int32_t) { return 0; }
float VSL_GetSecondsSinceLastHeartbeat(void) { return -1.0f; }
bool VSL_IsOffscreenActive(void) { return false; }
int32_t VSL_GetStreamStatusJson(char*, int32_t, int32_t*) { return 0; }
bool VSL_SendDataChannelMessage(const char*, int32_t) { return false; }
bool VSL_UpdateWindowList(const char*) { return false; }
int32_t VSL_GetWindowListJson(char*, int32_t, int32_t*) { return 0; }
