#include "host/gtk/window_icon.hpp"

#include "host/gtk/glib_support.hpp"

// MEME_WINDOW_ICON_PNG: the icon's path, set by the build.
__asm__(".pushsection .rodata.meme_window_icon, \"a\", @progbits\n"
        ".globl meme_window_icon_png\n.hidden meme_window_icon_png\n"
        "meme_window_icon_png:\n"
        ".incbin \"" MEME_WINDOW_ICON_PNG "\"\n"
        ".globl meme_window_icon_png_end\n.hidden meme_window_icon_png_end\n"
        "meme_window_icon_png_end:\n"
        ".popsection\n");

extern "C" {
#pragma GCC visibility push(hidden)
extern const unsigned char meme_window_icon_png[], meme_window_icon_png_end[];
#pragma GCC visibility pop
}

namespace meme::host {

GdkPixbuf *new_window_icon() {
  g_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader)
    return nullptr;
  auto size = static_cast<gsize>(meme_window_icon_png_end - meme_window_icon_png);
  bool decoded = gdk_pixbuf_loader_write(loader.get(), meme_window_icon_png, size, nullptr);
  decoded = gdk_pixbuf_loader_close(loader.get(), nullptr) && decoded;
  GdkPixbuf *icon = decoded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  return icon != nullptr ? GDK_PIXBUF(g_object_ref(icon)) : nullptr;
}

} // namespace meme::host
