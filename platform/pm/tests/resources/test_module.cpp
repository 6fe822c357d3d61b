// The module that carries the PM dialog tests' templates as its resources.
extern "C" const char* pmTestDialogsModule() {
    return "pm_test_dialogs";
}
