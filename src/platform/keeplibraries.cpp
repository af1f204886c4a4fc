#include "platform/keeplibraries.h"

#include <dlfcn.h>
#include <link.h>

void KeepLoadedLibrariesToExit() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD loads nothing new; RTLD_NODELETE outlasts any later dlclose.
            if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
