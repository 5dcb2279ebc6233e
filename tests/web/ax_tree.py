"""The page's accessibility tree as Chromium gives it to screen readers
(its DevTools protocol), and what a node says: role, name, description
and its properties."""


class AccessibilityTree:
    """The page's whole accessibility tree, as Chromium gives it to screen
    readers, with a way to find the node of a DOM element."""

    def __init__(self, browser):
        self.browser = browser
        nodes = browser.cdp("Accessibility.getFullAXTree")["nodes"]
        self.by_id = {node["nodeId"]: node for node in nodes}
        self.by_dom = {node["backendDOMNodeId"]: node for node in nodes if "backendDOMNodeId" in node}

    def of_element(self, element_id):
        document = self.browser.cdp("DOM.getDocument")
        found = self.browser.cdp("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#" + element_id)
        backend = self.browser.cdp("DOM.describeNode", nodeId=found["nodeId"])
        return self.by_dom.get(backend["node"]["backendNodeId"])

    def text_under(self, node):
        """The text a screen reader reads inside `node`: its static texts."""
        parts = []
        for child_id in node.get("childIds", []):
            child = self.by_id.get(child_id)
            if child is None:
                continue
            # A node left out of the tree (a plain span) still holds what
            # is read.
            if child["role"]["value"] == "StaticText" and not child.get("ignored"):
                parts.append(child["name"]["value"])
            else:
                parts.append(self.text_under(child))
        return "".join(parts)


def role(node):
    return node["role"]["value"] if node else None


def name(node):
    return node.get("name", {}).get("value", "") if node else ""


def description(node):
    return (node or {}).get("description", {}).get("value", "")


def ax_property(node, key):
    for entry in (node or {}).get("properties", []):
        if entry["name"] == key:
            return entry["value"].get("value")
    return None
