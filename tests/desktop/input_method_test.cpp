// The input method module the window asks GTK for, in a real X display: never XIM, whose native
// window for the web view stops it from repainting; any other module the user chose stays.
#include "host/gtk/input_method.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

using namespace meme;

namespace {

// The module GTK gives a new input context of `window` now.
std::string module_of_new_context(GtkWidget *window) {
  GtkIMContext *context = gtk_im_multicontext_new();
  gtk_im_context_set_client_window(context, gtk_widget_get_window(window));
  std::string module = gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(context));
  gtk_im_context_set_client_window(context, nullptr);
  g_object_unref(context);
  return module;
}

class InputMethod : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // XIM opens only in a UTF-8 locale, as a Chinese user's session is
    g_setenv("LC_ALL", "C.UTF-8", TRUE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  }
  void SetUp() override {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
  }
  void TearDown() override { gtk_widget_destroy(window); }

  // The user's environment; GTK's choice made afresh, as at a start
  void start_with(const char *gtk_im_module, const char *xmodifiers) {
    g_setenv("GTK_IM_MODULE", gtk_im_module, TRUE);
    g_setenv("XMODIFIERS", xmodifiers, TRUE);
    g_object_set(gtk_settings_get_default(), "gtk-im-module", nullptr, nullptr);
    module_of_new_context(window);
  }

  GtkWidget *window = nullptr;
};

TEST_F(InputMethod, XimIsReplacedAndEveryOtherChoiceStays) {
  struct module_case {
    const char *gtk_im_module, *xmodifiers, *module;
  };
  const module_case cases[] = {
      // fcitx5's GTK module talks to the daemon once it runs, and types plainly until then
      {"xim", "@im=fcitx", "fcitx"},
      {"xim", "@im=kinput2", "gtk-im-context-simple"},
      {"xim", "", "gtk-im-context-simple"},
      {"fcitx", "@im=fcitx", "fcitx"},
      {"gtk-im-context-simple", "@im=fcitx", "gtk-im-context-simple"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.gtk_im_module) + " " + c.xmodifiers);
    start_with(c.gtk_im_module, c.xmodifiers);
    host::keep_input_method_off_xim(window);
    EXPECT_EQ(module_of_new_context(window), c.module);
  }
}

TEST_F(InputMethod, WithoutTheKeepGtkWouldTakeXim) {
  // the premise of the case above: the environment alone leads GTK to XIM here
  start_with("xim", "@im=fcitx");
  EXPECT_EQ(module_of_new_context(window), "xim");
}

} // namespace
