/* Vistrel: the streaming server's C interface, as the managed side binds it. */
#ifndef VISTREL_H
#define VISTREL_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
#define VSL_EXTERN_C extern "C"
#else
#define VSL_EXTERN_C
#endif

#if defined(_WIN32) && defined(VISTREL_BUILDING)
#define VSL_VISIBILITY __declspec(dllexport)
#elif defined(_WIN32)
#define VSL_VISIBILITY __declspec(dllimport)
#else
#define VSL_VISIBILITY __attribute__((visibility("default")))
#endif
#define VSL_API VSL_EXTERN_C VSL_VISIBILITY

/* level: 0 information, 1 warning, 2 error. text is valid only during the call, without line feed. */
typedef void (*VSL_LogCallback)(int32_t level, const char* text);

/* Server */
VSL_API int32_t VSL_StartServer(int32_t port);
VSL_API void VSL_StopServer(void);
VSL_API bool VSL_IsRunning(void);
VSL_API int32_t VSL_GetBoundPort(void);
VSL_API void VSL_SetLogCallback(VSL_LogCallback callback);
VSL_API void VSL_SetUnityPid(int32_t pid);

/* Frames pushed by the host */
VSL_API bool VSL_PushFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

/* Capture control and the host's handshakes */
VSL_API bool VSL_StartCapture(uint32_t windowId, int32_t fps, int32_t width, int32_t height);
VSL_API bool VSL_StartOffscreenCapture(int32_t fps, int32_t width, int32_t height);
VSL_API void VSL_StopCapture(void);
VSL_API void VSL_CompleteUndock(int32_t instanceId, uint32_t window);
VSL_API void VSL_CompleteRedock(int32_t instanceId);
VSL_API int32_t VSL_GetPendingUndockRequest(void);
VSL_API int32_t VSL_GetPendingRedockRequest(void);
VSL_API int32_t VSL_GetPendingOffscreenRequest(char* buffer, int32_t capacity, int32_t* fps,
                                               int32_t* width, int32_t* height, float* dpr);
VSL_API int32_t VSL_GetPendingCompositeRequest(char* buffer, int32_t capacity, int32_t* fps,
                                               int32_t* width, int32_t* height, float* dpr);
VSL_API int32_t VSL_GetPendingResize(int32_t* width, int32_t* height, float* dpr);
VSL_API int32_t VSL_GetActiveOffscreenWindowType(char* buffer, int32_t capacity);
VSL_API int32_t VSL_GetPendingInput(char* buffer, int32_t capacity);
VSL_API float VSL_GetSecondsSinceLastHeartbeat(void);
VSL_API bool VSL_IsOffscreenActive(void);

/* Status, data channel and window list */
VSL_API int32_t VSL_GetStreamStatusJson(char* buffer, int32_t capacity, int32_t* length);
VSL_API bool VSL_SendDataChannelMessage(const char* data, int32_t length);
VSL_API bool VSL_UpdateWindowList(const char* json);
VSL_API int32_t VSL_GetWindowListJson(char* buffer, int32_t capacity, int32_t* length);

#endif
