#pragma once
// The viewer's windows other than its main window, created once at start in
// this order as children of the main window and shown modally by it.

namespace vexa {

class TForm1;
class TView;
class TLoginForm;
class TAboutBox;

struct ViewerWindows {
    TView *View = nullptr;
    TLoginForm *LoginForm = nullptr;
    TAboutBox *AboutBox = nullptr;
};

// Creates the windows in start-up order and attaches them to the main window.
void createViewerWindows(TForm1 &mainForm, ViewerWindows &windows);

} // namespace vexa
