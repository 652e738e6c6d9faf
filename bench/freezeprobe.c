/* freezeprobe: measures how long a Qt client's event loop stays busy, from outside, on an X
 * server. It finds the top-level window of a process (_NET_WM_PID), sends it a _NET_WM_PING
 * every 50 ms and waits for the answer the client's event loop sends back to the root window.
 * Each answer is written as "<ms since the probe started> <ms the ping waited>", so the longest
 * wait over a span is the longest freeze of the client in it.
 *   freezeprobe <pid>      (DISPLAY names the X server)
 */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

/* The largest mapped top-level window of the process that answers pings (the process's 1 x 1
 * client leader does not), 0 when it has none yet. */
static xcb_window_t find_window(xcb_connection_t *c, xcb_window_t root, xcb_atom_t pid_atom, unsigned pid)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), NULL);
    if (!tree)
        return 0;
    xcb_window_t best = 0;
    int best_area = 0;
    xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], pid_atom, XCB_ATOM_CARDINAL, 0, 1), NULL);
        int ours = p && xcb_get_property_value_length(p) == 4
                && *(unsigned *)xcb_get_property_value(p) == pid;
        free(p);
        if (!ours)
            continue;
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), NULL);
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), NULL);
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width * g->height > 100
            && g->width * g->height > best_area) {
            best = children[i];
            best_area = g->width * g->height;
        }
        free(a);
        free(g);
    }
    free(tree);
    return best;
}

static void send_ping(xcb_connection_t *c, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t ping,
                      uint32_t serial)
{
    xcb_client_message_event_t e;
    memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = protocols;
    e.data.data32[0] = ping;
    e.data.data32[1] = serial;
    e.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&e);
    xcb_flush(c);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: freezeprobe <pid>\n");
        return 2;
    }
    const unsigned pid = (unsigned)strtoul(argv[1], NULL, 10);
    int screen_number = 0;
    xcb_connection_t *c = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "freezeprobe: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    const xcb_atom_t pid_atom = atom(c, "_NET_WM_PID");
    /* The answer is sent to the root window, for the clients that select its structure or
     * its substructure (Qt names the structure). */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const double start = now_ms();
    xcb_window_t window = 0;
    double sent_at[1 << 16];
    uint32_t serial = 0;
    uint32_t answered = 0;
    double next = start;
    double resend = start;
    setvbuf(stdout, NULL, _IOLBF, 0);
    for (;;) {
        const double t = now_ms();
        if (!window && t >= next) {
            window = find_window(c, root, pid_atom, pid);
            if (window)
                printf("window %.0f\n", t - start);
            else
                next = t + 200;
        }
        /* An unanswered ping is sent again each second, in case the window was not ready for
         * it; its wait counts from the first sending. */
        if (answered != serial && t >= resend) {
            send_ping(c, window, protocols, ping, serial);
            resend = t + 1000;
        }
        /* One ping at a time: the next is sent once the last is answered, 50 ms after the last. */
        if (window && t >= next && answered == serial) {
            sent_at[++serial & 0xffff] = t;
            send_ping(c, window, protocols, ping, serial);
            resend = t + 1000;
            next = t + 50;
        }
        struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 10);
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *e = (const xcb_client_message_event_t *)event;
                if (e->data.data32[0] == ping && e->data.data32[1] == serial && answered != serial) {
                    answered = serial;
                    const double at = now_ms();
                    printf("%.0f %.0f\n", at - start, at - sent_at[serial & 0xffff]);
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            return 0;
    }
}
