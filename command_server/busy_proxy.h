// The editor-busy proxy state: process-wide, apart from the server, surviving every Start and Stop.
#pragma once

namespace cordane {

void SetBusyProxyEnabled(bool enabled);
bool BusyProxyEnabled();
// Called inside the server's startStopMutex.
void StartBusyProxyThread();
void StopBusyProxyThread();

}  // namespace cordane
