// One call of the C interface with every exception turned into a status at the boundary.
#ifndef VANDREL_CAPI_GUARDED_CALL_H
#define VANDREL_CAPI_GUARDED_CALL_H

#include <new>
#include <stdexcept>

#include "vandrel_c.h"

namespace vandrel::capi {

// Runs the body; no exception gets past it.
template <typename Body>
vandrel_status Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return VANDREL_ERROR_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return VANDREL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return VANDREL_ERROR_INTERNAL;
    }
}

} // namespace vandrel::capi

#endif
