// Test helper: the person at the keyring's unlock prompt. gnome-keyring asks
// a prompter on the session bus for the keyring's password when a program
// needs a locked keyring; GNOME_KEYRING_TEST_PROMPTER, set when the daemon
// starts, names the one it asks. This one is libgcr's mock prompter (in
// libgcr-base-3, which gnome-keyring itself depends on), run on a thread of
// the test's own: it answers each prompt as told, after the delay set, so
// that a test can hold a write of the store's pending for a while and then
// let it land. Loaded at run time, so that the tests build without libgcr's
// headers; without the library the tests that need it are skipped.
#pragma once

#include <dlfcn.h>

#include <string>

namespace tai::test {

class UnlockPrompter {
 public:
  // Starts the prompter on the session bus of the environment; returns its
  // bus name (empty: libgcr-base-3 is not installed here).
  static std::string Start() {
    Api& api = Functions();
    if (!api.start) return {};
    const char* name = api.start();
    api.started = name != nullptr;
    return name ? name : "";
  }
  // Whether it was started (and gnome-keyring asks it).
  static bool Started() { return Functions().started; }

  // The next prompt is answered after `delayMs` with the keyring's password
  // (`password`), or cancelled when `password` is null.
  static void AnswerNext(int delayMs, const char* password) {
    Api& api = Functions();
    api.setDelay(static_cast<unsigned>(delayMs));
    if (password) api.expectPassword(password, nullptr);
    else api.expectCancel();
  }
  // Whether a prompt is open now (asked, not answered yet).
  static bool Prompting() { return Functions().prompting() != 0; }

 private:
  struct Api {
    const char* (*start)() = nullptr;
    void (*setDelay)(unsigned) = nullptr;
    void (*expectPassword)(const char*, const char*, ...) = nullptr;
    void (*expectCancel)() = nullptr;
    int (*prompting)() = nullptr;
    bool started = false;
  };
  static Api& Functions() {
    static Api api = [] {
      Api found;
      void* library = ::dlopen("libgcr-base-3.so.1", RTLD_NOW | RTLD_GLOBAL);
      if (!library) return found;
      found.setDelay = reinterpret_cast<void (*)(unsigned)>(::dlsym(library, "gcr_mock_prompter_set_delay_msec"));
      found.expectPassword = reinterpret_cast<void (*)(const char*, const char*, ...)>(
          ::dlsym(library, "gcr_mock_prompter_expect_password_ok"));
      found.expectCancel = reinterpret_cast<void (*)()>(::dlsym(library, "gcr_mock_prompter_expect_password_cancel"));
      found.prompting = reinterpret_cast<int (*)()>(::dlsym(library, "gcr_mock_prompter_is_prompting"));
      auto* start = reinterpret_cast<const char* (*)()>(::dlsym(library, "gcr_mock_prompter_start"));
      if (found.setDelay && found.expectPassword && found.expectCancel && found.prompting) found.start = start;
      return found;
    }();
    return api;
  }
};

}  // namespace tai::test
