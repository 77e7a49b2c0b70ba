// The platform: the window and the libraries opened on it. It is the program's composition
// root: the one place that knows every library the game runs on.
#pragma once

#include <cstdint>
#include <string>

#include "egc/egc.h"

class SIL;
class RNDTool;
class SSL;
class EGL;

void openPlatform(const std::string& title, std::uint32_t styleFlags);
void closePlatform();
// Dispatches every pending desktop event to the window's handlers without waiting, then lets the
// input library read its devices.
void pumpMessages();

bool windowIsOpen();
bool soundLibraryIsOpen();
EGCWindow* window();
SIL* inputLibrary();
SSL* soundLibrary();
EGL* graphicsLibrary();
// The program's one random tool.
RNDTool* randomTool();
