#pragma once

#include <QtGlobal>

class QCoreApplication;

// Memory figures of a process as Linux reports them in /proc/<pid>/status,
// for the tests and benches that bound a process's memory.
class bw_test_proc_status
{
public:
    // The kB of a "Vm...:" line (key "VmHWM:", "VmRSS:") of the process;
    // -1 when it cannot be read.
    static long kb(qint64 pid, const char* key);
    // The same for the calling process.
    static long own_kb(const char* key);
    // Resets the calling process's peak resident size (VmHWM) to the current
    // one, so that a peak read later is that of what followed; false when it
    // cannot.
    static bool reset_own_peak();
    // Ends the child program's event loop when the test closes its standard
    // input, the way each measured child is told to stop.
    static void exit_when_input_closes(QCoreApplication& app);
};
