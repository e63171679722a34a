// An LV2 instrument that makes its sound through the LV2 worker, as instruments that load samples
// or kits in the background do: its first processing call schedules the work, which waits a while
// (as a slow load would) and hands a wavetable back; until the response arrives the instrument is
// silent. It plays that table at 440 Hz on both outputs whatever its MIDI input says.
//
// It counts in exported counters the work started and finished, and the instances freed while
// work was under way, so that a host's test can tell whether freeing an instance waited for it.

#include <lv2/core/lv2.h>
#include <lv2/worker/worker.h>

#include <math.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define WORKER_TONE_URI "https://quorvella.invalid/plugins/WorkerTone"
#define TABLE_SIZE 1024
#define WORK_MILLISECONDS 500

__attribute__ ((visibility ("default"))) atomic_int workerToneWorkStarted;
__attribute__ ((visibility ("default"))) atomic_int workerToneWorkFinished;
__attribute__ ((visibility ("default"))) atomic_int workerToneFreedWhileWorking;

typedef struct
{
    const void* midiIn;
    float* out[2];
    LV2_Worker_Schedule* schedule;
    double sampleRate;
    double phase;
    float* table;
    int requested;
} WorkerTone;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle, const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) bundle;
    LV2_Worker_Schedule* schedule = NULL;

    for (int i = 0; features[i] != NULL; ++i)
        if (strcmp (features[i]->URI, LV2_WORKER__schedule) == 0)
            schedule = (LV2_Worker_Schedule*) features[i]->data;

    if (schedule == NULL)
        return NULL;

    WorkerTone* self = (WorkerTone*) calloc (1, sizeof (WorkerTone));
    self->schedule = schedule;
    self->sampleRate = rate;
    return self;
}

static void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    WorkerTone* self = (WorkerTone*) instance;

    if (port == 0)
        self->midiIn = data;
    else if (port <= 2)
        self->out[port - 1] = (float*) data;
}

static void run (LV2_Handle instance, uint32_t sampleCount)
{
    WorkerTone* self = (WorkerTone*) instance;

    // A host that does the work at once delivers the table before schedule_work returns.
    if (! self->requested)
    {
        self->requested = 1;
        self->schedule->schedule_work (self->schedule->handle, 0, NULL);
    }

    for (uint32_t i = 0; i < sampleCount; ++i)
    {
        float sample = 0.0f;

        if (self->table != NULL)
        {
            sample = self->table[(int) (self->phase * TABLE_SIZE) % TABLE_SIZE];
            self->phase = fmod (self->phase + 440.0 / self->sampleRate, 1.0);
        }

        self->out[0][i] = sample;
        self->out[1][i] = sample;
    }
}

static LV2_Worker_Status work (LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                               uint32_t size, const void* data)
{
    (void) instance;
    (void) size;
    (void) data;
    atomic_fetch_add (&workerToneWorkStarted, 1);

    const struct timespec wait = { WORK_MILLISECONDS / 1000, (WORK_MILLISECONDS % 1000) * 1000000L };
    nanosleep (&wait, NULL);

    float* table = (float*) malloc (TABLE_SIZE * sizeof (float));

    for (int i = 0; i < TABLE_SIZE; ++i)
        table[i] = 0.25f * (float) sin (2.0 * M_PI * i / TABLE_SIZE);

    const LV2_Worker_Status status = respond (handle, sizeof (table), &table);

    if (status != LV2_WORKER_SUCCESS)
        free (table);

    atomic_fetch_add (&workerToneWorkFinished, 1);
    return status;
}

static LV2_Worker_Status workResponse (LV2_Handle instance, uint32_t size, const void* body)
{
    WorkerTone* self = (WorkerTone*) instance;

    if (size == sizeof (float*))
    {
        free (self->table);
        memcpy (&self->table, body, sizeof (float*));
    }

    return LV2_WORKER_SUCCESS;
}

static void cleanup (LV2_Handle instance)
{
    WorkerTone* self = (WorkerTone*) instance;

    if (atomic_load (&workerToneWorkStarted) != atomic_load (&workerToneWorkFinished))
        atomic_fetch_add (&workerToneFreedWhileWorking, 1);

    free (self->table);
    free (self);
}

static const void* extensionData (const char* uri)
{
    static const LV2_Worker_Interface worker = { work, workResponse, NULL };
    return strcmp (uri, LV2_WORKER__interface) == 0 ? &worker : NULL;
}

static const LV2_Descriptor descriptor = {
    WORKER_TONE_URI, instantiate, connectPort, NULL, run, NULL, cleanup, extensionData
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}
