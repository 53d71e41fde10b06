#pragma once
// A request to stop a long operation early. The thread that runs the operation installs the
// request's flag for the length of a scope; code deep inside the operation asks whether the
// running thread was asked to stop and gives up with its failure result. Another thread (the
// one that started the work) raises the flag. Helper threads that the operation starts see no
// flag of their own: they are handed the token (token()) when they must stop too.
#include <atomic>
#include <memory>

namespace QVD {

class qelStopRequest
{
public:
    using Token = std::shared_ptr<const std::atomic<bool>>;

    // Installs `flag` as the calling thread's stop request while the scope lives; scopes nest.
    class Scope
    {
    public:
        explicit Scope(Token flag);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Token previous;
    };

    // True when the calling thread runs under a raised flag.
    static bool requested();
    // The calling thread's flag (null outside every scope), to hand to helper threads.
    static Token token();
    // True when the token is set and raised.
    static bool raised(const Token& token) { return token && token->load(std::memory_order_relaxed); }
};

}  // namespace QVD
