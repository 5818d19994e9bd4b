#pragma once
// What assistive technology (AT-SPI on Linux) sees of the stand-ins that paint or behave in
// their own way, and what its actions do: "Toggle" on a check box or a file list item acts as a
// click or the Space key does, running the same handlers.
namespace sdcb {

// Installs our accessibility factories once; safe to call from every constructor.
void installAccessibility();

} // namespace sdcb
