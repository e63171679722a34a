// MIDI input through the ALSA sequencer: every readable port of another client that is a
// hardware or software source is an input. Opening one subscribes the harness's own port to it;
// a subscription the sequencer refuses means the input is busy.

#include "NativeMidiInput.h"
#include "MidiShortMessage.h"

#if JUCE_LINUX || JUCE_BSD

#include <alsa/asoundlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvella::platform
{

namespace
{
    // Key of the receivers map, ordered by client and then port: { 20, 1 } comes before { 128, 0
    // }, which comes before { 128, 1 }.
    struct PortAddress
    {
        int client = 0, port = 0;
        bool operator< (const PortAddress& other) const { return std::tie (client, port) < std::tie (other.client, other.port); }
    };

    // ALSA prints its own errors (no sequencer device, for one) unless given a handler.
    void ignoreAlsaError (const char*, int, const char*, int, const char*, ...) {}

    struct ListedPort
    {
        PortAddress address;
        juce::String name;
    };

    // Works on two threads: the owner's, which lists, opens and closes inputs, and a reader
    // thread, which waits for events and calls the receivers. The map of receivers is what they
    // share under receiversLock.
    class AlsaMidiInputBackend final : public MidiInputBackend
    {
    public:
        AlsaMidiInputBackend() = default;

        ~AlsaMidiInputBackend() override
        {
            // The reader uses both the decoder and the sequencer, so it has to be joined before
            // either is freed.
            stopReading();

            if (decoder != nullptr)
                snd_midi_event_free (decoder);

            if (sequencer != nullptr)
                snd_seq_close (sequencer);
        }

        int getNumDevices() override
        {
            openSequencer();
            // Replaces the snapshot that getDeviceName and open index into, so an index from an
            // earlier listing may now mean another port.
            listed = listSourcePorts();
            return static_cast<int> (listed.size());
        }

        std::optional<juce::String> getDeviceName (int index) override
        {
            if (! juce::isPositiveAndBelow (index, static_cast<int> (listed.size())))
                return std::nullopt;

            return listed[static_cast<size_t> (index)].name;
        }

        // Returns null until getNumDevices has opened the sequencer and filled the list. Events
        // that arrive between the subscription and the storing of the receiver find no entry in
        // the map and are dropped.
        std::unique_ptr<OpenMidiInput> open (int index, ShortMessageReceiver receiver) override
        {
            if (sequencer == nullptr || ownPort < 0 || ! juce::isPositiveAndBelow (index, static_cast<int> (listed.size())))
                return nullptr;

            const auto address = listed[static_cast<size_t> (index)].address;

            if (snd_seq_connect_from (sequencer, ownPort, address.client, address.port) < 0)
                return nullptr;

            {
                const std::lock_guard<std::mutex> guard (receiversLock);
                receivers[address] = std::move (receiver);
            }

            startReading();
            return std::make_unique<Input> (*this, address);
        }

    private:
        static constexpr size_t maxMessageBytes = 16;

        // Opened on first use, so that an engine that never looks at MIDI touches no device.
        void openSequencer()
        {
            if (triedToOpen)
                return;

            // Set before the attempt, so a failed opening is not tried again and later listings
            // stay empty.
            triedToOpen = true;
            snd_lib_error_set_handler (&ignoreAlsaError);

            // Non-blocking mode lets the inner loop of readEvents end once the queue is empty; a
            // blocking read there would keep stopReading waiting for the next event.
            if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
            {
                sequencer = nullptr;
                return;
            }

            snd_seq_set_client_name (sequencer, "Quorvella Test Harness");
            // The capabilities are seen from the other clients' side: they write into this port,
            // which makes it an input here.
            ownPort = snd_seq_create_simple_port (sequencer, "MIDI in",
                                                  SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
            snd_midi_event_new (maxMessageBytes, &decoder);
            // Turns running status off, so each decoded message carries its status byte. With it
            // on, 90 3C 64 followed by 90 40 64 would give only 40 64 the second time.
            snd_midi_event_no_status (decoder, 1);
        }

        // Ends its subscription when destroyed. It holds a plain reference, so the backend must
        // outlive it.
        struct Input final : OpenMidiInput
        {
            Input (AlsaMidiInputBackend& b, PortAddress a) : backend (b), address (a) {}
            ~Input() override { backend.close (address); }

            AlsaMidiInputBackend& backend;
            const PortAddress address;
        };

        std::vector<ListedPort> listSourcePorts() const
        {
            std::vector<ListedPort> ports;

            if (sequencer == nullptr)
                return ports;

            const auto ownClient = snd_seq_client_id (sequencer);
            snd_seq_client_info_t* clientInfo = nullptr;
            snd_seq_port_info_t* portInfo = nullptr;
            snd_seq_client_info_alloca (&clientInfo);
            snd_seq_port_info_alloca (&portInfo);
            // The queries look for the next number above the one stored, so -1 starts at client 0,
            // and likewise for ports below.
            snd_seq_client_info_set_client (clientInfo, -1);

            while (snd_seq_query_next_client (sequencer, clientInfo) >= 0)
            {
                const auto client = snd_seq_client_info_get_client (clientInfo);

                // The system client offers timer and announcement ports rather than instruments.
                if (client == ownClient || client == SND_SEQ_CLIENT_SYSTEM)
                    continue;

                snd_seq_port_info_set_client (portInfo, client);
                snd_seq_port_info_set_port (portInfo, -1);

                while (snd_seq_query_next_port (sequencer, portInfo) >= 0)
                {
                    const auto caps = snd_seq_port_info_get_capability (portInfo);
                    const auto type = snd_seq_port_info_get_type (portInfo);
                    // Both bits are needed: one permits reading, the other permits doing so
                    // through a subscription.
                    const auto readable = (caps & SND_SEQ_PORT_CAP_READ) != 0 && (caps & SND_SEQ_PORT_CAP_SUBS_READ) != 0;
                    const auto source = (type & (SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_SOFTWARE)) != 0;

                    if (readable && source)
                        ports.push_back ({ { client, snd_seq_port_info_get_port (portInfo) },
                                           juce::String::fromUTF8 (snd_seq_port_info_get_name (portInfo)) });
                }
            }

            return ports;
        }

        // deliver calls receivers under the same lock, so once this returns the receiver is
        // neither running nor called again. For the same reason a receiver must not open or close
        // an input from within its call: the mutex is not recursive.
        void close (PortAddress address)
        {
            snd_seq_disconnect_from (sequencer, ownPort, address.client, address.port);
            const std::lock_guard<std::mutex> guard (receiversLock);
            receivers.erase (address);
        }

        void startReading()
        {
            // One thread serves all inputs and keeps running after the last is closed, until the
            // backend is destroyed.
            if (reader.joinable())
                return;

            // Set before the thread starts, or its loop could see false and end at once.
            reading = true;
            reader = std::thread ([this] { readEvents(); });
        }

        void stopReading()
        {
            reading = false;

            // The wait is short: the reader looks at the flag again at least every 100 ms while no
            // events arrive.
            if (reader.joinable())
                reader.join();
        }

        void readEvents()
        {
            std::vector<pollfd> fds (static_cast<size_t> (snd_seq_poll_descriptors_count (sequencer, POLLIN)));
            snd_seq_poll_descriptors (sequencer, fds.data(), static_cast<unsigned int> (fds.size()), POLLIN);

            while (reading)
            {
                // A timeout (0) or an error (-1) leads back to the test of the flag, which is how
                // an idle reader notices the stop.
                if (poll (fds.data(), fds.size(), 100) <= 0)
                    continue;

                snd_seq_event_t* event = nullptr;

                // Empties the queue before polling again, since one wake-up may stand for several
                // events.
                while (snd_seq_event_input (sequencer, &event) >= 0 && event != nullptr)
                    deliver (*event);
            }
        }

        void deliver (const snd_seq_event_t& event)
        {
            unsigned char bytes[maxMessageBytes];
            const auto count = snd_midi_event_decode (decoder, bytes, sizeof (bytes), &event);

            // Events without a MIDI byte form give a negative count, and anything over three bytes
            // does not fit a short message; both are skipped.
            if (count <= 0 || count > 3)
                return;

            const std::lock_guard<std::mutex> guard (receiversLock);
            // The source address of the event picks the receiver, which is how one port of our own
            // serves several inputs.
            const auto receiver = receivers.find ({ event.source.client, event.source.port });

            if (receiver != receivers.end())
                receiver->second (packShortMessage (bytes, static_cast<int> (count)));
        }

        bool triedToOpen = false;
        snd_seq_t* sequencer = nullptr;
        int ownPort = -1;
        snd_midi_event_t* decoder = nullptr;
        std::vector<ListedPort> listed;

        std::mutex receiversLock;
        std::map<PortAddress, ShortMessageReceiver> receivers;

        // Atomic because the owner's thread writes it while the reader polls it.
        std::atomic<bool> reading { false };
        std::thread reader;
    };
}

std::unique_ptr<MidiInputBackend> createNativeMidiInputBackend()
{
    return std::make_unique<AlsaMidiInputBackend>();
}

} // namespace quorvella::platform

#endif
