"""Every success criterion of WCAG 2.2 at levels A and AA, and what holds it
on the page tradecalc.html, view by view: the checks that fail when the page
breaks it, with the axe-core rules that test it there, or one line saying why
it does not apply. wcag_test.py checks the map itself (every criterion once,
every check a function its file's main runs, every axe rule run on the page).

A check is named "file.py:function", the file one of the page's tests in
this folder. Each row's `views` maps a view of the page to held(...) or
not_applicable(...); the key "*" stands for every view, for reasons that are
the page's as a whole (no audio, one page).
"""

# The views of the page a person can use; every row must cover each.
VIEWS = ("console", "form")


def held(*checks, axe=()):
    """Held by `checks` ("file.py:function") and axe-core's rules `axe`."""
    return {"checks": tuple(checks), "axe": tuple(axe)}


def not_applicable(reason):
    return {"reason": reason}


# Shorthands for the checks named most.
FOCUS = "promises_test.py:check_focus"
SCREEN_READER = "promises_test.py:check_screen_reader"
NARROW = "promises_test.py:check_narrow_and_large"
TREE = "page_audit_test.py:check_accessibility_tree"
TYPED = "engines_test.py:check_typed"
FORCED = "wcag_test.py:check_forced_colours"
MOTION = "wcag_test.py:check_motion"
LONG = "wcag_test.py:check_long_session"
KEYBOARD = "wcag_test.py:check_keyboard_alone"
NAMES = "wcag_test.py:check_names_hold_visible_text"
# The form view's own checks.
GRAMMAR = "form_test.py:check_grammar"
FORM_PROMISES = "form_test.py:check_form_promises"
SWITCH = "form_test.py:check_switch"
FORM_AXE = "form_test.py:check_axe"
FORM_FORCED = "wcag_test.py:check_form_forced_colours"
FORM_MOTION = "wcag_test.py:check_form_motion"
FORM_KEYBOARD = "wcag_test.py:check_keyboard_across_views"
FORM_LAYOUT = "wcag_test.py:check_form_text_spacing_and_reflow"
FORM_TARGETS = "wcag_test.py:check_form_target_size"
FORM_ERRORS = "wcag_test.py:check_form_errors"
FORM_GROUP = "form_test.py:check_market_group"
FORM_LATE = "form_test.py:check_late_answers_said"
FORM_STATES = "wcag_test.py:check_form_states_audited"
SHORT_WIDE = "wcag_test.py:check_short_wide_screen"
# The same in every engine.
ENGINES_GROUP = "engines_test.py:check_market_group"
ENGINES_LATE = "engines_test.py:check_late_answers_said"
ENGINES_SHORT_WIDE = "engines_test.py:check_short_wide_form"

NO_MEDIA = not_applicable("no audio, video or animation on the page: its content is text and controls of text")

# (number, name, level, views)
CRITERIA = [
    # 1.1 Text alternatives
    ("1.1.1", "Non-text Content", "A",
     {"*": not_applicable("no image, icon, chart or other non-text content: text, text fields, radio choices, "
                          "buttons and links named by their text")}),
    # 1.2 Time-based media
    ("1.2.1", "Audio-only and Video-only (Prerecorded)", "A", {"*": NO_MEDIA}),
    ("1.2.2", "Captions (Prerecorded)", "A", {"*": NO_MEDIA}),
    ("1.2.3", "Audio Description or Media Alternative (Prerecorded)", "A", {"*": NO_MEDIA}),
    ("1.2.4", "Captions (Live)", "AA", {"*": NO_MEDIA}),
    ("1.2.5", "Audio Description (Prerecorded)", "AA", {"*": NO_MEDIA}),
    # 1.3 Adaptable
    ("1.3.1", "Info and Relationships", "A",
     {"console": held(TREE, SCREEN_READER, axe=("aria-hidden-body", "p-as-heading", "label")),
      # Each field's label and message tied to it, the market a group with
      # its legend (in the accessibility tree, and in every engine).
      "form": held(FORM_PROMISES, GRAMMAR, NAMES, FORM_GROUP, ENGINES_GROUP, axe=("aria-hidden-body", "label"))}),
    # Reading order: the tab order follows the layout, and the screen as
    # drawn reads as the text it holds.
    ("1.3.2", "Meaningful Sequence", "A", {"console": held(KEYBOARD, TYPED), "form": held(FORM_KEYBOARD)}),
    ("1.3.3", "Sensory Characteristics", "A",
     {"*": not_applicable("no instruction refers to shape, colour, size, place or sound: the help line names "
                          "keys, a field's message says what is wrong with it")}),
    ("1.3.4", "Orientation", "AA",
     {"console": held(NARROW, LONG, "browser_test.py:check_worked_example", axe=("css-orientation-lock",)),
      "form": held(FORM_PROMISES, "form_test.py:check_generated", SHORT_WIDE, ENGINES_SHORT_WIDE,
                   axe=("css-orientation-lock",))}),
    ("1.3.5", "Identify Input Purpose", "AA",
     {"*": not_applicable("no field asks about the person: the console's line and the form's fields take a "
                          "market, prices and a share count, none of the purposes WCAG lists")}),
    # 1.4 Distinguishable
    # The form: the chosen market and a refused field show without colour.
    ("1.4.1", "Use of Color", "A", {"console": held(FORCED, FOCUS), "form": held(FORM_FORCED, FORM_ERRORS)}),
    ("1.4.2", "Audio Control", "A", {"*": NO_MEDIA}),
    ("1.4.3", "Contrast (Minimum)", "AA",
     {"console": held("browser_test.py:check_worked_example", axe=("color-contrast",)),
      # Every state of the form (a message, the answers, none, cannot run)
      # in both schemes and forced colours, by axe-core and on screenshots.
      "form": held(FORM_AXE, FORM_STATES, axe=("color-contrast",))}),
    ("1.4.4", "Resize Text", "AA", {"console": held(NARROW), "form": held(FORM_LAYOUT)}),
    ("1.4.5", "Images of Text", "AA", {"*": not_applicable("no image at all: every text is text")}),
    ("1.4.10", "Reflow", "AA", {"console": held(NARROW, LONG, SHORT_WIDE),
                                "form": held(FORM_LAYOUT, FORM_PROMISES, SHORT_WIDE, ENGINES_SHORT_WIDE)}),
    ("1.4.11", "Non-text Contrast", "AA", {"console": held(FOCUS, FORCED), "form": held(FORM_FORCED)}),
    ("1.4.12", "Text Spacing", "AA", {"console": held("wcag_test.py:check_text_spacing"), "form": held(FORM_LAYOUT)}),
    ("1.4.13", "Content on Hover or Focus", "AA",
     {"*": not_applicable("nothing appears on hover or focus: no tooltip, pop-up or title text (a field's "
                          "message comes with what is typed)")}),
    # 2.1 Keyboard accessible
    ("2.1.1", "Keyboard", "A", {"console": held(KEYBOARD, FOCUS, "promises_test.py:check_keys"),
                                "form": held(FORM_KEYBOARD, SWITCH, FORM_PROMISES)}),
    ("2.1.2", "No Keyboard Trap", "A", {"console": held(KEYBOARD), "form": held(FORM_KEYBOARD)}),
    # Ctrl-D and Ctrl-Z need Control; every letter alone types.
    # The form: every key typed lands in its field, letters too.
    ("2.1.4", "Character Key Shortcuts", "A", {"console": held("promises_test.py:check_keys"),
                                               "form": held(GRAMMAR)}),
    # 2.2 Enough time
    ("2.2.1", "Timing Adjustable", "A",
     {"*": not_applicable("no time limit: the dialogue waits for the next line for ever, the form keeps what is "
                          "typed (the pause before its answers are said limits nothing)")}),
    ("2.2.2", "Pause, Stop, Hide", "A", {"console": held(MOTION), "form": held(FORM_MOTION)}),
    # 2.3 Seizures
    ("2.3.1", "Three Flashes or Below Threshold", "A", {"console": held(MOTION), "form": held(FORM_MOTION)}),
    # 2.4 Navigable
    ("2.4.1", "Bypass Blocks", "A",
     {"*": not_applicable("no block repeated on other pages: one page, with only the two links of its switch "
                          "before each view's first control")}),
    ("2.4.2", "Page Titled", "A",
     {"console": held("promises_test.py:check_text_is_text", axe=("document-title",)),
      "form": held(axe=("document-title",))}),
    ("2.4.3", "Focus Order", "A", {"console": held(KEYBOARD, FOCUS), "form": held(FORM_KEYBOARD, FORM_PROMISES)}),
    # The switch's two links, in both views: named by their text, each
    # going to the view it names.
    ("2.4.4", "Link Purpose (In Context)", "A", {"console": held(NAMES, SWITCH, axe=("link-name",)),
                                                 "form": held(NAMES, SWITCH, axe=("link-name",))}),
    ("2.4.5", "Multiple Ways", "AA", {"*": not_applicable("one page, not one of a set of pages")}),
    ("2.4.6", "Headings and Labels", "AA",
     {"console": held(TREE, NAMES, axe=("label", "empty-heading", "page-has-heading-one")),
      "form": held(FORM_PROMISES, NAMES, axe=("label", "empty-heading", "page-has-heading-one"))}),
    ("2.4.7", "Focus Visible", "AA", {"console": held(FOCUS, FORCED), "form": held(FORM_FORCED)}),
    ("2.4.11", "Focus Not Obscured (Minimum)", "AA", {"console": held(LONG, TYPED), "form": held(FORM_KEYBOARD)}),
    # 2.5 Input modalities
    ("2.5.1", "Pointer Gestures", "A",
     {"*": not_applicable("no path or multipoint gesture: a tap or a click does everything")}),
    ("2.5.2", "Pointer Cancellation", "A", {"console": held("wcag_test.py:check_pointer_cancellation"),
                                            "form": held("wcag_test.py:check_pointer_cancellation")}),
    ("2.5.3", "Label in Name", "A", {"console": held(NAMES), "form": held(NAMES)}),
    ("2.5.4", "Motion Actuation", "A", {"*": not_applicable("nothing works by moving or shaking the device")}),
    ("2.5.7", "Dragging Movements", "AA",
     {"*": not_applicable("nothing works by dragging (selecting text is the browser's own, by keys too)")}),
    ("2.5.8", "Target Size (Minimum)", "AA", {"console": held("wcag_test.py:check_target_size", axe=("target-size",)),
                                              "form": held(FORM_TARGETS, FORM_PROMISES, axe=("target-size",))}),
    # 3.1 Readable
    ("3.1.1", "Language of Page", "A",
     {"console": held(SCREEN_READER, axe=("html-has-lang", "html-lang-valid")),
      "form": held(FORM_PROMISES, axe=("html-has-lang", "html-lang-valid"))}),
    ("3.1.2", "Language of Parts", "AA", {"console": held(SCREEN_READER, axe=("valid-lang",)),
                                          "form": held(FORM_PROMISES, GRAMMAR, axe=("valid-lang",))}),
    # 3.2 Predictable
    ("3.2.1", "On Focus", "A", {"console": held(KEYBOARD), "form": held(FORM_KEYBOARD)}),
    # Text on the line is sent by Enter only, never by typing or editing. In
    # the form, typing and choosing a market change the answers only: the
    # focus stays, Enter moves to the next field and submits nothing, and
    # only the switch, a link, changes the view and the address.
    ("3.2.2", "On Input", "A", {"console": held("browser_test.py:check_edits", "promises_test.py:check_keys"),
                                "form": held(FORM_PROMISES, FORM_KEYBOARD)}),
    # The switch, the one thing both views share: the same links in the same
    # places, named the same.
    ("3.2.3", "Consistent Navigation", "AA", {"console": held(FORM_KEYBOARD), "form": held(FORM_KEYBOARD)}),
    ("3.2.4", "Consistent Identification", "AA", {"console": held(FORM_KEYBOARD, NAMES),
                                                  "form": held(FORM_KEYBOARD, NAMES)}),
    ("3.2.6", "Consistent Help", "A",
     {"*": not_applicable("one page: no help repeated across pages (each view's help line is in the page itself)")}),
    # 3.3 Input assistance: at the console the program's own messages, as a
    # console shows them; in the form a message beside each refused field.
    ("3.3.1", "Error Identification", "A", {"console": held(TYPED, SCREEN_READER),
                                            "form": held(GRAMMAR, FORM_ERRORS, FORM_FORCED, FORM_PROMISES)}),
    ("3.3.2", "Labels or Instructions", "A", {"console": held(TREE, axe=("label",)),
                                              "form": held(FORM_PROMISES, NAMES, axe=("label",))}),
    ("3.3.3", "Error Suggestion", "AA", {"console": held(TYPED), "form": held(FORM_ERRORS)}),
    ("3.3.4", "Error Prevention (Legal, Financial, Data)", "AA",
     {"*": not_applicable("nothing is committed, bought or stored: the page only calculates, the form submits "
                          "nothing")}),
    # What was typed before stays on screen, to select and copy; the form
    # keeps its fields through a switch to the console and back.
    ("3.3.7", "Redundant Entry", "A",
     {"console": held(LONG, "promises_test.py:check_selecting_and_copying"), "form": held(FORM_KEYBOARD)}),
    ("3.3.8", "Accessible Authentication (Minimum)", "AA", {"*": not_applicable("no log-in of any kind")}),
    # 4.1 Compatible
    ("4.1.2", "Name, Role, Value", "A",
     {"console": held(TREE, NAMES, axe=("aria-allowed-attr", "aria-valid-attr-value", "button-name", "label",
                                         "nested-interactive")),
      # A refused field is invalid for a screen reader (check_grammar); the
      # form has no button.
      "form": held(NAMES, GRAMMAR, FORM_PROMISES, axe=("aria-allowed-attr", "aria-valid-attr-value", "label",
                                                       "link-name", "nested-interactive"))}),
    # The form's answers and messages said by a polite region once typing
    # pauses.
    ("4.1.3", "Status Messages", "AA",
     {"console": held(SCREEN_READER, TREE, "wcag_test.py:check_start_again"),
      "form": held(FORM_PROMISES, FORM_LATE, ENGINES_LATE)}),
]

# In WCAG 2.0 and 2.1 but removed from 2.2 as obsolete: browsers and
# assistive technology no longer read markup in a way its errors would break.
REMOVED = {"4.1.1": "Parsing"}
