#pragma once
// Time limits of every engine request of the update: a server that takes no connection, sends no
// reply or stops sending leads to the update's failure path (a dialog, a retry, a false result)
// instead of holding start-up for ever.
#include "engine/net/WebRequest.h"

namespace ROZazuvi {

struct UpdateTimeouts {
    // Seconds to connect and get the reply's headers.
    static inline int replySeconds = 30;
    // Seconds without a body byte once the reply is in.
    static inline int stallSeconds = 30;

    static void apply(engine::net::WebRequest& request) {
        request.replyTimeout = replySeconds;
        request.stallTimeout = stallSeconds;
    }
};

}  // namespace ROZazuvi
