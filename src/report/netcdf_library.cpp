// Opens the netCDF C library with the dynamic loader and fills the table of
// its functions.
#ifdef BRAXLIN_HAVE_NETCDF

#include "report/netcdf_library.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

#include "common/run_stop.h"
#include "model/messages.h"

namespace braxlin {

namespace {

void* open_library() {
    // A library named by the user is the only one tried.
    const char* named = std::getenv("BRAXLIN_NETCDF_LIBRARY");
    if (named != nullptr && *named != '\0') {
        void* handle = ::dlopen(named, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) stop_run(msg::netcdf_library_missing(::dlerror(), ""));
        return handle;
    }
    void* handle = ::dlopen(BRAXLIN_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) return handle;
    const std::string first = ::dlerror();
    // A netCDF installed outside the loader's path, where the build found it.
    handle = ::dlopen(BRAXLIN_NETCDF_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) return handle;
    stop_run(msg::netcdf_library_missing(first, msg::NETCDF_INSTALL_HINT));
}

template <typename Function> void bind(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr) stop_run(msg::netcdf_function_missing(name));
}

NetcdfLibrary load_library() {
    void* handle = open_library();
    NetcdfLibrary nc;
    bind(handle, "nc_strerror", nc.strerror);
    bind(handle, "nc_create", nc.create);
    bind(handle, "nc_open", nc.open);
    bind(handle, "nc_close", nc.close);
    bind(handle, "nc_sync", nc.sync);
    bind(handle, "nc_redef", nc.redef);
    bind(handle, "nc_enddef", nc.enddef);
    bind(handle, "nc_def_dim", nc.def_dim);
    bind(handle, "nc_def_var", nc.def_var);
    bind(handle, "nc_def_var_fill", nc.def_var_fill);
    bind(handle, "nc_def_var_chunking", nc.def_var_chunking);
    bind(handle, "nc_def_var_deflate", nc.def_var_deflate);
    bind(handle, "nc_set_var_chunk_cache", nc.set_var_chunk_cache);
    bind(handle, "nc_put_att_text", nc.put_att_text);
    bind(handle, "nc_put_att_int", nc.put_att_int);
    bind(handle, "nc_put_att_float", nc.put_att_float);
    bind(handle, "nc_put_att_double", nc.put_att_double);
    bind(handle, "nc_put_var_int", nc.put_var_int);
    bind(handle, "nc_put_var_float", nc.put_var_float);
    bind(handle, "nc_put_var_double", nc.put_var_double);
    bind(handle, "nc_put_vara_int", nc.put_vara_int);
    bind(handle, "nc_put_vara_float", nc.put_vara_float);
    bind(handle, "nc_put_vara_double", nc.put_vara_double);
    // From the HDF5 library the netCDF library brings; optional.
    nc.hdf5_error_printing =
        reinterpret_cast<decltype(nc.hdf5_error_printing)>(::dlsym(handle, "H5Eset_auto2"));
    return nc;
}

} // namespace

const NetcdfLibrary& netcdf_library() {
    // Opened once; a failed opening stops this run and is tried again by
    // the next one in the same process.
    static const NetcdfLibrary library = load_library();
    return library;
}

} // namespace braxlin

#endif
