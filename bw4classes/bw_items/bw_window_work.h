#pragma once

#include <QString>

// The window's thread decodes no picture, reads no picture's header and
// waits on no worker while a view shows the scene: such work goes through
// the view's fetch (bw_picture_fetch), whatever path makes or changes the
// item. Where the rule is checked (the editor's test programs and the
// simulations), picture work found on the window's thread stops the
// program, naming the work and the path that asked for it. Work the window
// does on purpose (no view shows its scene, or it is a small picture of
// its own dialog) is marked where it runs, with why.
class bw_window_work
{
public:
    // At each decode, header read or wait on a worker; what names the work.
    static void picture_work(const char* what);
    // Checked where the environment holds BW_WINDOW_WORK_CHECK=1, or once set.
    static void set_checked(bool on);
    static bool checked();

    // Names a step of the path that asks for picture work (a command, the
    // function that decodes), for the stop's message; steps nest.
    class path
    {
    public:
        explicit path(const char* name);
        ~path();
        path(const path&) = delete;
        path& operator=(const path&) = delete;

    private:
        bool named = false;
    };
    // Picture work the window's thread may do while it lasts, with why.
    class exempt
    {
    public:
        explicit exempt(const char* reason);
        ~exempt();
        exempt(const exempt&) = delete;
        exempt& operator=(const exempt&) = delete;

    private:
        bool marked = false;
        const char* previous = nullptr;
    };
    // The message the check stops with for that work, on the path now.
    static QString message(const char* what);
};
