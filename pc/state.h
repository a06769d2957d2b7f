// The registry of the run's mutable state: every static of the machine, the
// program and the host's script cursor that a flight changes, listed with
// its address, size and name, so that a whole state can be copied out and
// put back (the replay's seek). Copies are made and put back only at one
// point, the top of a pass of the flight loop (pc_state_point), where no
// frame's work is half done and the call stack is the same for every pass
// of one flight.
#pragma once
#include <cstddef>
#include <cstdint>

// Adds a variable; returns its index. Called at static initialisation
// through PC_STATE, in the file that defines the variable.
int pc_state_add(void* at, size_t size, const char* file, const char* name);
#define PC_STATE_JOIN2(a, b) a##b
#define PC_STATE_JOIN(a, b) PC_STATE_JOIN2(a, b)
// Registers a variable of this file (after its definition, at file scope).
#define PC_STATE(var) \
    [[maybe_unused]] static const int PC_STATE_JOIN(pc_state_entry_, __LINE__) = \
        pc_state_add((void*)&(var), sizeof(var), __FILE__, #var)

// The registered variables: their count, each one's file (as its source's
// name, "vga.cpp") and name as written, and the bytes of a whole state.
int pc_state_count(void);
const char* pc_state_file(int i);
const char* pc_state_name(int i);
size_t pc_state_size(void);
// Copies every registered variable into out (pc_state_size bytes), or back
// from it.
void pc_state_save(uint8_t* out);
void pc_state_restore(const uint8_t* in);

// The top of a pass of the flight loop: calls the hook when one is set (the
// host keeps or restores states there). pc_state_flight counts the flights
// begun: a state is put back only in the flight it was taken in, whose
// callers' frames on the stack are the same.
void pc_state_point(void);
void pc_state_flight_begins(void);
extern void (*pc_state_hook)(void);
extern uint64_t pc_state_flight;
