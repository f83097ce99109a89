#pragma once
// The files a new install directory is filled with: the built-in label layouts and icons.

namespace zenolt {

// Registers them (AddDefaultFiles) once; later calls do nothing.
void RegisterBuiltinDefaults();

}  // namespace zenolt
