/*
 * Opens each library once and fills a table of typed function pointers from its exports. Any
 * missing library or export ends the load with an exception, so a caller that gets the tables has
 * every listed pointer set. The handles are dropped but never closed, which keeps those pointers
 * valid until the process ends.
 */
#include "library_exports.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace demo_host {
namespace {

// Never closed: the libraries' process-wide objects live until the process ends, as in the editor.
void* Open(const char* file) {
  // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps a
  // library's symbols from resolving references in libraries loaded after it.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load ") + dlerror());
  return handle;
}

// Function is deduced from the table's member, whose type comes from the public header, so the
// cast follows the header by itself. The name is only a string: the compiler can't notice one that
// is paired with the wrong member.
template <class Function>
void Bind(void* library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(dlsym(library, name));
  // Checked at once, since a null pointer left in the table would only show when it is called.
  if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
}

VistrelApi LoadVistrel() {
  void* library = Open("libVistrel.so");
  // The braces set all pointers to null, so a member added to the struct without a Bind line here
  // is null and not garbage.
  VistrelApi api{};
  Bind(library, "VSL_StartServer", api.startServer);
  Bind(library, "VSL_StopServer", api.stopServer);
  Bind(library, "VSL_SetLogCallback", api.setLogCallback);
  Bind(library, "VSL_SetUnityPid", api.setUnityPid);
  Bind(library, "VSL_PushFrame", api.pushFrame);
  Bind(library, "VSL_CompleteUndock", api.completeUndock);
  Bind(library, "VSL_CompleteRedock", api.completeRedock);
  Bind(library, "VSL_GetPendingUndockRequest", api.getPendingUndockRequest);
  Bind(library, "VSL_GetPendingRedockRequest", api.getPendingRedockRequest);
  Bind(library, "VSL_GetPendingOffscreenRequest", api.getPendingOffscreenRequest);
  Bind(library, "VSL_GetPendingCompositeRequest", api.getPendingCompositeRequest);
  Bind(library, "VSL_GetPendingResize", api.getPendingResize);
  Bind(library, "VSL_GetPendingInput", api.getPendingInput);
  Bind(library, "VSL_GetStreamStatusJson", api.getStreamStatusJson);
  Bind(library, "VSL_UpdateWindowList", api.updateWindowList);
  return api;
}

CordaneApi LoadCordane() {
  void* library = Open("libCordane.so");
  CordaneApi api{};
  Bind(library, "CDT_StartBridge", api.startBridge);
  Bind(library, "CDT_Stop", api.stop);
  // This export doesn't share the prefix of its neighbours.
  Bind(library, "Log_SetCallback", api.setLogCallback);
  Bind(library, "CDT_TryDequeueCommand", api.tryDequeueCommand);
  Bind(library, "CDT_TryBeginCommand", api.tryBeginCommand);
  Bind(library, "CDT_EnqueueResponse", api.enqueueResponse);
  return api;
}

TessockApi LoadTessock() {
  void* library = Open("libTessock.so");
  TessockApi api{};
  Bind(library, "TSK_StartClient", api.startClient);
  Bind(library, "TSK_StopClient", api.stopClient);
  Bind(library, "TSK_SendMessage", api.sendMessage);
  Bind(library, "TSK_TryDequeueMessage", api.tryDequeueMessage);
  Bind(library, "TSK_IsConnected", api.isConnected);
  Bind(library, "TSK_SetLogCallback", api.setLogCallback);
  return api;
}

}  // namespace

// The order must match the members of LibraryExports. The braces also fix the order of loading,
// left to right, and the first failure keeps the later libraries from being opened.
LibraryExports LoadLibraryExports() { return {LoadVistrel(), LoadCordane(), LoadTessock()}; }

}  // namespace demo_host
