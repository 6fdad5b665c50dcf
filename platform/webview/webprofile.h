#pragma once

class QWebEngineProfile;

namespace platform {

// The settings every web profile of the suite gets before its first page:
// local pages cannot read other local files or reach remote addresses, and
// scripts cannot open windows without a user action.
void secureProfile(QWebEngineProfile& profile);

} // namespace platform
