/*
 * Answers the host's version queries from texts fixed at compile time, except the file name, which
 * follows the current component label.
 */
#include "component/version_info.h"

#include <adplug/version.h>

#include "component/module_values.h"

#ifndef OPALSONG_BINIO_VERSION
#error "the build passes libbinio's version as OPALSONG_BINIO_VERSION"
#endif

// Literal concatenation builds this text, so both version macros must expand to quoted strings.
const char kAboutText[] =
    OPALSONG_ABOUT_TITLE "\n"
    "\n"
    "AdPlug version " ADPLUG_VERSION " by Simon Peter\n"
    "libbio version " OPALSONG_BINIO_VERSION " by Simon Peter";

void AdlibVersionInfo::FileName(TextReceiver* out) { out->Set(ComponentLabel()); }
void AdlibVersionInfo::ComponentName(TextReceiver* out) { out->Set(kComponentName); }
void AdlibVersionInfo::Version(TextReceiver* out) { out->Set(kComponentVersion); }
void AdlibVersionInfo::AboutText(TextReceiver* out) { out->Set(kAboutText); }
