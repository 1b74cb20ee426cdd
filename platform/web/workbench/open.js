/*
 * The way into the workbench from the page: a button beside the desktop.
 * Nothing of the workbench (its editor, its compiler) loads before the
 * reader presses it (or opens a link with edits).
 */
(function () {
    'use strict';
    window.addEventListener('DOMContentLoaded', () => {
        const page = window.ranquil;
        if (!page) return;
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'workbench-open';
        button.textContent = 'Change the program';
        let opening = null;
        const open = () => {
            if (opening) return opening;
            button.disabled = true;
            button.textContent = 'Opening the editor…';
            opening = import('./workbench.js').then((m) => m.openWorkbench(page)).then(() => {
                button.remove();
            }, (e) => {
                button.disabled = false;
                button.textContent = 'Change the program';
                opening = null;
                console.warn(e);
            });
            return opening;
        };
        button.addEventListener('click', open);
        page.addPane(button);
        page.panes.prepend(button); /* above the trace pane, which takes the height */
        /* A link with edits opens the editor with them (and runs nothing). */
        if (/^#edits=/.test(location.hash)) open();
        window.addEventListener('hashchange', () => {
            if (/^#edits=/.test(location.hash)) open();
        });
    });
})();
