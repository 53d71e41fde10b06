/*
 * Keeps a stop flag per thread; scopes must end in reverse order on their own thread, because each
 * restores the flag it replaced.
 */
#include "qel/util/qelStopRequest.h"

#include <utility>

namespace QVD {

namespace {

thread_local qelStopRequest::Token current;

}  // namespace

qelStopRequest::Scope::Scope(Token flag) : previous(std::exchange(current, std::move(flag))) {}

qelStopRequest::Scope::~Scope()
{
    current = std::move(previous);
}

bool qelStopRequest::requested()
{
    return raised(current);
}

qelStopRequest::Token qelStopRequest::token()
{
    return current;
}

}  // namespace QVD
