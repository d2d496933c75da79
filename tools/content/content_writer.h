// Turns the content images into the C++ source the DOS build compiles.
#pragma once

#include <string>

#include "content_images.h"

// The generated source: plain constant arrays with C linkage, as declared in
// content/content.h, which it includes.
std::string ContentSourceText(const ContentImages& images);

// Writes `data` to `path` through a temporary file in the same folder and a
// rename, so readers see the old file or the new one, never a part. On
// failure nothing is left behind and `error` says why.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error);
