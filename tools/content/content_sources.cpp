#include "content_sources.h"

#include "credit_lines.h"
#include "font_art.h"
#include "info_text.h"
#include "panel_source.h"

bool ReadContentSources(const ContentSourcePaths& paths, ContentImages& images,
                        std::string& error) {
  return ReadFontArt(paths.Font, images.Font, error) &&
         ReadPanel(paths.Panel, images.Panel, error) &&
         ReadInfoText(paths.Info, images.Body, error) &&
         ReadCreditLines(paths.Credits, images.Credits, error);
}
