#pragma once
// Small PNG files for the tests' own resource folders.

#include "support/PngWriter.h"

namespace Brindlemoor::Presentation::Testing {

using Brindlemoor::Testing::SolidPng;

}  // namespace Brindlemoor::Presentation::Testing
