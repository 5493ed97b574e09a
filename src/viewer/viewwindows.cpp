#include "viewwindows.h"

#include "aboutbox.h"
#include "filelist/filelistwindow.h"
#include "loginform.h"
#include "viewmainform.h"

namespace vexa {

void createViewerWindows(TForm1 &m, ViewerWindows &w)
{
    // The viewer's list only shows: no renaming, no watching the folder.
    w.View = new TView(m.prompts(), TView::Mode::Viewer, &m);
    w.LoginForm = new TLoginForm(&m);
    w.AboutBox = new TAboutBox(&m);
    m.attachWindows(&w);
}

} // namespace vexa
