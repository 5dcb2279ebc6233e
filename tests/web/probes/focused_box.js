// What has the focus, and its box.
const element = document.activeElement;
const box = element.getBoundingClientRect();
return [element === document.body ? 'nothing' : element.id || element.tagName,
        {x: box.x, y: box.y, width: box.width, height: box.height}];
