// Enabling and disabling the controls of a frame as one: each control that
// has a "readOnly" property gets ReadOnly = not Enabled, every control gets
// Enabled, and edits, combo boxes, list boxes, radio buttons and group boxes
// change colour: disabled ones take their parent's colour (and so look
// greyed), enabled edits, combo boxes and list boxes the window colour of the
// style's palette, enabled radio buttons and group boxes its button-face
// colour.
#pragma once

class QWidget;

namespace tai {

// Every control below root, depth first, each control's children before
// the control itself, and root last.
void SetControlsEnabled(QWidget* root, bool enabled);

// The same for one control.
void SetControlEnabled(QWidget* control, bool enabled);

}  // namespace tai
