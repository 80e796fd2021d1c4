// A crash on demand for tests: in a program built for the tests the engine can end its own
// process with SIGKILL just before its Nth write to a table, index or memo file, as a
// workstation that dies.
//
//  Rule 1: the count comes from the environment variable "VORN_KILL_BEFORE_WRITE" (a positive
//          number), read once; unset, empty or not a number means never.
//  Rule 2: every write of the engine to a table, index or memo file (a record, a header, an
//          index page, a memo block, a truncation) counts once, before it happens; scratch files
//          of an index build do not count.
//  Rule 3: nothing is cleaned up: no destructor runs, no lock is let go by the program, no
//          buffer is flushed. The kill names the write on standard error first, so a crash
//          test can say where the process died.
//  Rule 4: the engine's own before_write counts nothing. The counting one is the object
//          library rt_kill_switch (test_hook/), which takes its place at link time in the test
//          programs and the tools they drive, and only there: a program that is installed
//          carries neither the count nor the variable's name, whatever the tree it was built in.
//  Rule 5: a layer above the engine that writes files of its own (a backup copying a company,
//          writing and renaming an archive) counts each such operation with the same counter,
//          so one sweep can end it before any of them.
//  Rule 6: with "VORN_SNAPSHOT_BEFORE_WRITES" (a folder) and "VORN_SNAPSHOT_OF" (the folder the
//          run works in) set, the counting hook copies the second to DIR/N before every write
//          N it counts, with the file about to be written named in DIR/N.write, and goes on. A
//          kill before write N leaves on disk exactly what the files hold at that moment (the
//          engine writes with pwrite and shared maps, which the kernel keeps when a process
//          dies), so a sweep runs an operation once and checks each snapshot as a killed run's
//          folder, and proves the equivalence by real kills on a sample. Like the count, the
//          names of both variables are only in rt_kill_switch (rule 4).
#pragma once

#include <string>

namespace rt::dbf {

//! Counts one write to `filename`; ends the process when it is the chosen one (rule 1). Does
//! nothing in a program without rt_kill_switch (rule 4).
void before_write(const std::string& filename);

//! Counts one file operation of a layer above the engine (rule 5): `what` names it.
void before_file_operation(const std::string& what);

}  // namespace rt::dbf
