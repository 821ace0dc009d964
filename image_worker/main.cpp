// bw4image: decodes the pictures the editor sends on its standard input,
// each under the bound its header allows (bw_image_worker), until the editor
// closes the socket.
#include <QCoreApplication>
#include <QImageReader>

#include <malloc.h>

#include "bw_image_worker.h"

int main(int argc, char* argv[])
{
    // Pictures reuse the memory of the ones before instead of asking the
    // system for fresh pages each time: a page fault for every 4 KB made a
    // screen of pictures open twice as slowly as in the editor itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // One heap for every thread: Qt scales and converts a large picture on
    // pooled threads, and each thread's own heap would reserve 64 MB of
    // address space while the bound is in force, refusing ordinary pictures
    // in a worker that had not yet started those threads.
    mallopt(M_ARENA_MAX, 1);
    // The tests' faults come as an argument, never from the environment.
    bw_image_worker::test_fault fault = bw_image_worker::test_fault::none;
    for (int i = 1; i < argc; ++i)
    {
        const QByteArray argument(argv[i]);
        if (bw_image_worker::test_fault_of(argument) != bw_image_worker::test_fault::none)
            fault = bw_image_worker::test_fault_of(argument);
        bw_image_worker::set_deadline_factor(bw_image_worker::test_factor_of(argument));
    }
    QCoreApplication application(argc, argv);
    // The readers' plugins are loaded before any picture is bounded.
    QImageReader::supportedImageFormats();
    return bw_image_worker::serve(0, fault);
}
