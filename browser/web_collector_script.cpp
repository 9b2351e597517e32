#include "browser/web_collector_script.h"

namespace mirl {

const char* const webCollectorScript = R"JS(
(function () {
    'use strict';
    if (window.__mirlCollector) return;
    window.__mirlCollector = true;

    var reporter = null;
    var timer = null;
    var lastSent = '';

    function absolute(address) {
        try { return new URL(address, document.baseURI).href; } catch (e) { return ''; }
    }

    // By the declared type first (a manifest served from an address
    // without an extension), else by the extension.
    function formatOf(address, type) {
        type = (type || '').toLowerCase();
        if (/mpegurl/.test(type)) return 'HLS';
        if (/dash\+xml/.test(type)) return 'DASH';
        if (type === 'video/mp4') return 'MP4';
        if (type === 'video/webm') return 'WebM';
        var path = address.split(/[?#]/)[0].toLowerCase();
        if (/\.m3u8?$/.test(path)) return 'HLS';
        if (/\.mpd$/.test(path)) return 'DASH';
        if (/\.mp4$|\.m4v$/.test(path)) return 'MP4';
        if (/\.webm$/.test(path)) return 'WebM';
        var dot = path.lastIndexOf('.');
        return dot > path.lastIndexOf('/') ? path.slice(dot + 1).toUpperCase() : 'stream';
    }

    function titleOf(element, index) {
        var named = element.getAttribute('title') || element.getAttribute('aria-label');
        if (named) return named;
        var base = document.title || element.tagName.toLowerCase();
        return index > 0 ? base + ' ' + (index + 1) : base;
    }

    // The declared type of the element's source at this address.
    function typeOf(element, address) {
        var inner = element.querySelectorAll('source[src]');
        for (var i = 0; i < inner.length; i++) {
            if (absolute(inner[i].getAttribute('src')) === address)
                return inner[i].getAttribute('type');
        }
        return '';
    }

    function collect() {
        var sources = [];
        var seen = {};
        function add(address, label, score, type) {
            var url = absolute(address);
            if (!/^https?:/i.test(url) || seen[url]) return;
            seen[url] = true;
            sources.push({ url: url, label: label + ' (' + formatOf(url, type) + ')', score: score,
                           referer: location.href });
        }
        var media = document.querySelectorAll('video, audio');
        for (var i = 0; i < media.length; i++) {
            var element = media[i];
            var isVideo = element.tagName.toLowerCase() === 'video';
            var area = element.clientWidth * element.clientHeight;
            var score = (isVideo ? 100 : 50) + Math.min(50, Math.round(area / 20000));
            var label = titleOf(element, i);
            if (element.currentSrc && !/^blob:/i.test(element.currentSrc))
                add(element.currentSrc, label, score, typeOf(element, element.currentSrc));
            if (element.getAttribute('src')) add(element.getAttribute('src'), label, score);
            var inner = element.querySelectorAll('source[src]');
            for (var j = 0; j < inner.length; j++)
                add(inner[j].getAttribute('src'), label, score - j, inner[j].getAttribute('type'));
        }
        var embedUrls = [];
        var frames = document.querySelectorAll('iframe[src], embed[src]');
        for (var k = 0; k < frames.length; k++) {
            var frame = absolute(frames[k].getAttribute('src'));
            if (/^https?:/i.test(frame)) embedUrls.push(frame);
        }
        return { sources: sources, embedUrls: embedUrls };
    }

    function send() {
        timer = null;
        if (!reporter || !document.documentElement) return;
        var text = JSON.stringify(collect());
        if (text === lastSent) return;
        lastSent = text;
        reporter.report(text);
    }

    function schedule() {
        if (timer === null) timer = setTimeout(send, 300);
    }

    new QWebChannel(qt.webChannelTransport, function (channel) {
        reporter = channel.objects.mirlReporter;
        if (document.readyState !== 'loading') schedule();
    });
    document.addEventListener('DOMContentLoaded', function () {
        schedule();
        new MutationObserver(schedule).observe(document.documentElement, {
            childList: true, subtree: true, attributes: true, attributeFilter: ['src']
        });
    });
    window.addEventListener('load', schedule);
    ['loadstart', 'loadedmetadata', 'play'].forEach(function (name) {
        document.addEventListener(name, schedule, true);
    });
})();
)JS";

}  // namespace mirl
