// SPDX-License-Identifier: GPL-3.0-or-later
// Linked only into the portable Linux engine (TROSKAV_PORTABLE): the C++
// runtime and the unwinder it carries were built against a newer C library
// than the oldest one the engine promises to run on, and each references one
// function that appeared late in glibc. The engine defines both here, from
// functions glibc has always had, so the binary asks for no glibc symbol
// version above 2.34.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Lookup {
    std::uintptr_t address;
    dl_find_object* result;
    bool found;
};

// One loaded object per call: is the address inside one of its segments?
// If so, its extent and its exception-frame index (PT_GNU_EH_FRAME).
int inspect(dl_phdr_info* info, std::size_t, void* data) {
    Lookup& lookup = *static_cast<Lookup*>(data);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    bool inside = false;
    void* frames = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD) {
            const std::uintptr_t end = start + segment.p_memsz;
            if (start < low) low = start;
            if (end > high) high = end;
            if (lookup.address >= start && lookup.address < end) inside = true;
        } else if (segment.p_type == PT_GNU_EH_FRAME) {
            frames = reinterpret_cast<void*>(start);
        }
    }
    if (!inside) return 0;
    *lookup.result = dl_find_object{};
    lookup.result->dlfo_map_start = reinterpret_cast<void*>(low);
    lookup.result->dlfo_map_end = reinterpret_cast<void*>(high);
    lookup.result->dlfo_eh_frame = frames;
    lookup.found = true;
    return 1;
}

}  // namespace

extern "C" {

// The unwinder asks which object holds a return address and where that
// object's exception frames are: a search leaves through an exception, so
// this runs once per stopped search, never in the search itself.
int _dl_find_object(void* address, dl_find_object* result) noexcept {
    Lookup lookup{reinterpret_cast<std::uintptr_t>(address), result, false};
    dl_iterate_phdr(inspect, &lookup);
    return lookup.found ? 0 : -1;
}

// Referenced by the runtime's std::random_device, which the engine never
// creates: random bits from the kernel's device, or from the clock if it
// cannot be read.
std::uint32_t arc4random() noexcept {
    std::uint32_t value = 0;
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    const bool read_all = device >= 0 && read(device, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    if (device >= 0) close(device);
    if (!read_all) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(now.tv_sec * 2654435761u);
    }
    return value;
}
}
