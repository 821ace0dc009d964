// bw4image: decodes the pictures the editor sends on its standard input,
// each under the bound its header allows (bw_image_worker), until the editor
// closes the socket.
#include <QCoreApplication>
#include <QImageReader>

#include "bw_image_worker.h"

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The readers' plugins are loaded before any picture is bounded.
    QImageReader::supportedImageFormats();
    return bw_image_worker::serve(0);
}
