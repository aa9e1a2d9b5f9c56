#pragma once

// Sprite-sheet loading as the toolkit installs it in place of the framework's own: the form every
// preloader and batch loader of the client goes through.

#include "engine/Texture.h"

#include <functional>
#include <map>
#include <string>

namespace base {

// Without done: adds the sheet's frames now (true when they were added). With done: the image loads
// in the background, then the description's frames are added with that texture and done(ok) runs on
// the main thread in a later step. A sheet whose image or description cannot be read adds nothing;
// done(false) still follows, after a log line, so that nobody waits for it for ever.
bool loadSpriteFrames(const std::string& plist, const std::string& image,
                      std::function<void(bool ok)> done = nullptr);

// Pixel formats per image file; an image named here is loaded with its format as the default, which
// goes back to 32-bit BGRA afterwards. The client names none.
std::map<std::string, engine::PixelFormat>& spriteSheetPixelFormats();

} // namespace base
