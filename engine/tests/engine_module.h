// The built tervun.so, opened as the program opens it: by path, entry points by name.
#ifndef TERVUN_ENGINE_TEST_ENGINE_MODULE_H
#define TERVUN_ENGINE_TEST_ENGINE_MODULE_H

#include <tervun_data.h>

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace tervun_engine::testing {

// The constructor throws if the module or any of the eight names is missing, so a constructed
// object always has every entry point set.
struct EngineModule {
    void *handle = nullptr;
    TTervunEncode encode = nullptr;
    TTervunDecode decode = nullptr;
    TTervunGetProgress progress = nullptr;
    TTervunAbort abort = nullptr;
    TTervunGetMatrix matrix = nullptr;
    TTervunLastErrorMSG last_error = nullptr;
    TTervunGetVersion version = nullptr;
    TTervunPrefDialog pref_dialog = nullptr;

    EngineModule() {
        // RTLD_NOW resolves the module's undefined symbols at load time, so they fail here rather
        // than at the first call. RTLD_LOCAL keeps its symbols out of later lookups.
        handle = dlopen(TERVUN_ENGINE_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        bind(encode, "TervunEncode");
        bind(decode, "TervunDecode");
        bind(progress, "TervunGetProgress");
        bind(abort, "TervunAbort");
        bind(matrix, "TervunGetMatrix");
        bind(last_error, "TervunLastErrorMSG");
        bind(version, "TervunGetVersion");
        bind(pref_dialog, "TervunPrefDialog");
    }
    // The object owns the handle; copying is deleted so dlclose runs once.
    ~EngineModule() {
        if (handle)
            dlclose(handle);
    }
    EngineModule(const EngineModule &) = delete;
    EngineModule &operator=(const EngineModule &) = delete;

private:
    template <typename F> void bind(F &slot, const char *name) {
        // Converts the void pointer from dlsym into the entry point's function pointer type, which
        // is the usual dlsym pattern on POSIX.
        slot = reinterpret_cast<F>(dlsym(handle, name));
        if (!slot)
            throw std::runtime_error(std::string("missing entry point ") + name);
    }
};

} // namespace tervun_engine::testing

#endif
