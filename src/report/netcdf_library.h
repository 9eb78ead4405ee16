// The netCDF C library, opened when a run writes a NetCDF file and not
// before: the library and the HDF5, compression and network libraries it
// brings are several MiB resident, and a run without --netcdf needs none of
// them. The table holds the library's functions the NetCDF output calls,
// with the types of the library's own header.
#pragma once

#include <cstdint>
#include <netcdf.h>

namespace braxlin {

struct NetcdfLibrary {
    decltype(&::nc_strerror) strerror = nullptr;
    decltype(&::nc_create) create = nullptr;
    decltype(&::nc_open) open = nullptr;
    decltype(&::nc_close) close = nullptr;
    decltype(&::nc_sync) sync = nullptr;
    decltype(&::nc_redef) redef = nullptr;
    decltype(&::nc_enddef) enddef = nullptr;
    decltype(&::nc_def_dim) def_dim = nullptr;
    decltype(&::nc_def_var) def_var = nullptr;
    decltype(&::nc_def_var_fill) def_var_fill = nullptr;
    decltype(&::nc_def_var_chunking) def_var_chunking = nullptr;
    decltype(&::nc_def_var_deflate) def_var_deflate = nullptr;
    decltype(&::nc_set_var_chunk_cache) set_var_chunk_cache = nullptr;
    decltype(&::nc_put_att_text) put_att_text = nullptr;
    decltype(&::nc_put_att_int) put_att_int = nullptr;
    decltype(&::nc_put_att_float) put_att_float = nullptr;
    decltype(&::nc_put_att_double) put_att_double = nullptr;
    decltype(&::nc_put_var_int) put_var_int = nullptr;
    decltype(&::nc_put_var_float) put_var_float = nullptr;
    decltype(&::nc_put_var_double) put_var_double = nullptr;
    decltype(&::nc_put_vara_int) put_vara_int = nullptr;
    decltype(&::nc_put_vara_float) put_vara_float = nullptr;
    decltype(&::nc_put_vara_double) put_vara_double = nullptr;
    // The HDF5 library's switch of its error printing, for one thread (it
    // is per thread in a thread-safe HDF5): the netCDF library turns it off
    // only for the thread that first opens a file, and its own lookups of
    // attributes a file may lack are errors to HDF5. Null when the HDF5
    // library does not have it; the arguments are an error stack id (0:
    // the thread's own), the printing function and its data.
    int (*hdf5_error_printing)(int64_t stack, void* print, void* data) = nullptr;
};

// The library, opened on the first call and kept open for the rest of the
// process (it tidies up after itself at exit). The library the program was
// built with is looked for by its shared-object name on the loader's path,
// then where it was at build time; BRAXLIN_NETCDF_LIBRARY names another
// file. Stops the run with one line when it cannot be opened or lacks one
// of the functions.
const NetcdfLibrary& netcdf_library();

} // namespace braxlin
