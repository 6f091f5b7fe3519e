// The box function of the document area for the current frame description.
#pragma once

namespace pvx::wp6::writer {

// kind 0 text box, 1 fixed content, 2 graphic; queue holds the text or picture (-1 none).
void BuildBox(int kind, int queue);

}  // namespace pvx::wp6::writer
