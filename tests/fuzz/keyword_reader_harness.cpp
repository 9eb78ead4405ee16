// Fuzz harness of the keyword reader: the bytes are an input deck whose
// keyword section is read with the model's keyword table and the echo on,
// then copied into the parameter set as the set-up does.
#include "common/run_stop.h"
#include "common/text_file.h"
#include "deck/keyword_reader.h"
#include "deck/keyword_table.h"
#include "fuzz_harnesses.h"
#include "model/model_parameters.h"
#include "setup/parameter_set.h"

namespace braxlin::fuzz {

int keyword_reader_input(const uint8_t* data, size_t size) {
    const std::string& path = write_scratch_file(data, size);
    InputFile deck;
    OutputFile report;
    require(open_input(deck, path), "the scratch deck opens");
    require(open_output(report, "/dev/null"), "the echo sink opens");
    try {
        KeywordTable table;
        fill_model_keyword_table(table);
        KeywordStore store;
        int32_t iret = 0;
        read_keyword_section(1, deck, report, table, store, iret);
        require(iret >= 0 && iret <= 6, "iret is one of the reader's statuses");
        // The set-up stops on statuses 1 to 4 before it copies anything.
        if (iret == 0 || iret >= 5) {
            for (int32_t k = 1; k <= table.count; ++k) {
                const int32_t type = table.types[k];
                const bool scalar = type == KEYWORD_INT || type == KEYWORD_REAL;
                require(store.first[k] >= 1 && store.first[k] <= KEYWORD_STORE_CAPACITY,
                        "every keyword has its first place in its store");
                require(!scalar || store.last[k] == store.first[k],
                        "a scalar keyword holds one place");
                require(store.last[k] >= store.first[k] - 1 &&
                            store.last[k] <= KEYWORD_STORE_CAPACITY,
                        "a list keyword's range lies in its store");
            }
            ModelParameters params;
            copy_scalar_settings(store, params);
            check_list_room(store);
            copy_wave_climate(store, params);
            copy_resfle(store, params);
            require(params.alfa_f >= 5.0f && params.alfa_e >= 5.0f,
                    "the current angles are at least 5 degrees");
        }
    } catch (const RunStop&) {
    }
    close_output(report);
    close_input(deck);
    return 0;
}

} // namespace braxlin::fuzz
