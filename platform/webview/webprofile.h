#pragma once

class QWebEngineProfile;

namespace platform {

class LocalFilesInterceptor;

// The settings every web profile of the suite gets before its first page: a
// local page shows the files of its own folder tree but its scripts read no
// file and reach no remote address, and scripts cannot open windows without a
// user action. `interceptor` (not owned; it must outlive the profile) is the
// profile's request interceptor when the caller needs one of its own; else the
// suite's shared one is installed.
void secureProfile(QWebEngineProfile& profile, LocalFilesInterceptor* interceptor = nullptr);

} // namespace platform
