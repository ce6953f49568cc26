#include "client/settings/ClientOptions.h"

ClientOptions& clientOptions() {
    static ClientOptions options;
    return options;
}
