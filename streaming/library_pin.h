// Keeps this library mapped until the process ends, for when threads of ours must be left running:
// an unload under them would unmap the code they run.
#pragma once

namespace vistrel {

void KeepLibraryLoaded();

}  // namespace vistrel
