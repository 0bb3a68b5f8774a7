// The embedded Firebird engine finds the ICU library it converts text with by trying the file names
// of one ICU version after the other, from 4.19 upwards, until one opens: on Debian 12 some 240
// names ("libicuuc.so.4", "libicuuc.so.4_19", "libicuuc.so.419", ...) before it reaches ICU 72,
// each a failed search of the library path in which the loader maps and unmaps its cache. That
// search was a third of a connection's processor time, and far more on a busy machine, where every
// unmapping waits for the other processors. No setting stops it: the engine searches the same way
// whatever fbintl.conf says (its icu_versions choose collations), and Debian's engine reads its
// intl folder from a fixed place, not from the FIREBIRD folder.
//
// So the program brings its own dlopen: a library name of an ICU version other than the one this
// process already runs with (Qt's, the system's) fails at once, without a search, and every other
// call goes on to the system's dlopen. The engine thus finds the same ICU it finds on its own
// wherever that is the only one installed, as on Debian 12.
#pragma once

// Called before the first connection to an embedded database; it also links the program's dlopen
// into every program that connects.
void shortenFirebirdIcuSearch();
