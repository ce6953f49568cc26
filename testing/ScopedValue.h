// ScopedValue: keeps a copy of a process-wide value (the host state, the current server name)
// and writes it back at the scope's end, so that a test may change it freely.
//
//   ScopedValue<HostState> host(hostState());
//   hostState().hostedMode = true;            // false again after the scope
#pragma once

template <class T>
class ScopedValue {
public:
    explicit ScopedValue(T& value) : value_(value), saved_(value) {}
    ~ScopedValue() { value_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& value_;
    T saved_;
};
